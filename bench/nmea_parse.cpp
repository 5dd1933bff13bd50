// The NMEA parser over a day of 1 Hz multi-constellation output, generated
// here: per epoch GGA, RMC, three GSA (GPS, GLONASS, BeiDou) and GSV
// sequences of GPS, GLONASS, Galileo and BeiDou, each line behind the GNSS
// port's "+ELCS: " prefix. Every epoch is one chunk, parsed as the NMEA
// worker does (reset, then the whole chunk). Prints ns per sentence.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gnss/NmeaSentenceParser.h"

namespace {

void Add(std::string& out, const char* body) {
  unsigned char sum = 0;
  for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
  char line[160];
  std::snprintf(line, sizeof line, "+ELCS: $%s*%02X\n", body, sum);
  out += line;
}

void AddGsv(std::string& out, const char* talker, int count, int firstPrn, int second, int* sentences) {
  const int messages = (count + 3) / 4;
  for (int m = 0; m < messages; ++m) {
    char body[160];
    int n = std::snprintf(body, sizeof body, "%sGSV,%d,%d,%02d", talker, messages, m + 1, count);
    for (int g = m * 4; g < count && g < m * 4 + 4; ++g)
      n += std::snprintf(body + n, sizeof body - static_cast<size_t>(n), ",%02d,%02d,%03d,%02d", firstPrn + g,
                         (g * 7 + second) % 90, (g * 37 + second) % 360, 20 + (g * 3 + second) % 30);
    Add(out, body);
    ++*sentences;
  }
}

// One chunk per second of the day.
std::vector<std::string> MakeDay(int* sentences) {
  std::vector<std::string> chunks;
  chunks.reserve(86400);
  for (int s = 0; s < 86400; ++s) {
    std::string c;
    const int hh = s / 3600, mm = s / 60 % 60, ss = s % 60;
    const double lat = 3107.1234 + 0.0001 * (s % 1000), lon = 12128.5678 + 0.0001 * (s % 700);
    char body[160];
    std::snprintf(body, sizeof body, "GNGGA,%02d%02d%02d.00,%.4f,N,%.4f,E,1,24,0.6,%.1f,M,8.0,M,,", hh, mm, ss, lat,
                  lon, 12.0 + (s % 50) * 0.1);
    Add(c, body);
    std::snprintf(body, sizeof body, "GNRMC,%02d%02d%02d.00,A,%.4f,N,%.4f,E,0.%03d,%d.0,271226,,,A", hh, mm, ss, lat,
                  lon, s % 1000, s % 360);
    Add(c, body);
    Add(c, "GNGSA,A,3,02,05,07,09,13,15,18,20,,,,,1.1,0.6,0.9,1");
    Add(c, "GNGSA,A,3,65,66,70,71,,,,,,,,,1.1,0.6,0.9,2");
    Add(c, "GNGSA,A,3,03,06,08,11,14,,,,,,,,1.1,0.6,0.9,4");
    *sentences += 5;
    AddGsv(c, "GP", 12, 1, s, sentences);
    AddGsv(c, "GL", 8, 65, s, sentences);
    AddGsv(c, "GA", 8, 1, s, sentences);
    AddGsv(c, "GB", 10, 1, s, sentences);
    chunks.push_back(std::move(c));
  }
  return chunks;
}

}  // namespace

int main() {
  int sentences = 0;
  const std::vector<std::string> day = MakeDay(&sentences);
  auto parser = std::make_unique<NmeaSentenceParser>();
  long long check = 0;
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& chunk : day) {
      parser->Reset();
      parser->Feed(chunk.data(), chunk.size());
      check += parser->fix.satellitesListed + parser->fix.second;
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (ns < best) best = ns;
  }
  if (check == 0) std::printf("no satellites were decoded\n");
  std::printf("nmea_parse ns_per_sentence=%.0f sentences=%d\n", best / sentences, sentences);
  return 0;
}
