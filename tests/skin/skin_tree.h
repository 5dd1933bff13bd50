// Reads the skin as the dialog builder sees it: skin/xml/duilib.xml with
// every <Include> replaced by the element tree of the file it names (a file
// whose root is <Window> contributes that root's children). Paths in the skin
// are relative to the program folder, the folder that holds skin/.
#pragma once

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace skin_test {

struct Node {
  std::string tag;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::string file;  // relative to the program folder
  int line = 0;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;

  const std::string* Attr(const std::string& name) const {
    for (const auto& [k, v] : attrs)
      if (k == name) return &v;
    return nullptr;
  }
  std::string Name() const {
    const std::string* n = Attr("name");
    return n ? *n : std::string();
  }
  std::string Where() const { return file + ":" + std::to_string(line); }
};

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A skin path ("skin\xml\a.xml", "//skin//xml//a.xml") as a path under the
// program folder.
inline std::filesystem::path SkinPath(const std::filesystem::path& programFolder, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  size_t start = name.find_first_not_of('/');
  if (start == std::string::npos) return {};
  std::string rel;
  for (size_t i = start; i < name.size(); ++i) {
    if (name[i] == '/' && !rel.empty() && rel.back() == '/') continue;
    rel.push_back(name[i]);
  }
  return (programFolder / rel).lexically_normal();
}

class SkinTree {
 public:
  explicit SkinTree(std::filesystem::path programFolder) : folder_(std::move(programFolder)) {}

  // Loads the skin from its main file; problems are collected in errors().
  void Load(const std::string& mainFile) {
    root_ = std::make_unique<Node>();
    root_->tag = "#skin";
    LoadInto(mainFile, root_.get(), 0);
  }

  const Node* window() const {
    for (const auto& c : root_->children)
      if (c->tag == "Window") return c.get();
    return nullptr;
  }
  const std::vector<std::string>& errors() const { return errors_; }
  // Every file read, relative to the program folder.
  const std::set<std::string>& files() const { return files_; }
  const std::filesystem::path& folder() const { return folder_; }

  template <typename F>
  void ForEach(F&& f) const {
    Walk(root_.get(), f);
  }

  std::vector<const Node*> FindByName(const std::string& name) const {
    std::vector<const Node*> out;
    ForEach([&](const Node& n) {
      if (n.Name() == name) out.push_back(&n);
    });
    return out;
  }

 private:
  template <typename F>
  static void Walk(const Node* n, F& f) {
    for (const auto& c : n->children) {
      f(*c);
      Walk(c.get(), f);
    }
  }

  void LoadInto(const std::string& source, Node* parent, int depth) {
    if (depth > 16) {
      errors_.push_back("includes nested too deeply at " + source);
      return;
    }
    std::filesystem::path path = SkinPath(folder_, source);
    std::string rel = path.lexically_relative(folder_).generic_string();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
      errors_.push_back("missing skin file " + source);
      return;
    }
    files_.insert(rel);
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.string().c_str()) != tinyxml2::XML_SUCCESS) {
      errors_.push_back(rel + ":" + std::to_string(doc.ErrorLineNum()) + ": " + doc.ErrorStr());
      return;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) {
      errors_.push_back(rel + ": no root element");
      return;
    }
    if (depth > 0 && std::string(root->Name()) == "Window") {
      for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
        AddElement(e, parent, rel, depth);
    } else {
      AddElement(root, parent, rel, depth);
    }
  }

  void AddElement(const tinyxml2::XMLElement* e, Node* parent, const std::string& file, int depth) {
    if (std::string(e->Name()) == "Include") {
      const char* source = e->Attribute("source");
      if (!source || !*source) {
        errors_.push_back(file + ":" + std::to_string(e->GetLineNum()) + ": <Include> without a source");
        return;
      }
      LoadInto(source, parent, depth + 1);
      return;
    }
    auto node = std::make_unique<Node>();
    node->tag = e->Name();
    node->file = file;
    node->line = e->GetLineNum();
    node->parent = parent;
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
      node->attrs.emplace_back(a->Name(), a->Value());
    Node* raw = node.get();
    parent->children.push_back(std::move(node));
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
      AddElement(c, raw, file, depth);
  }

  std::filesystem::path folder_;
  std::unique_ptr<Node> root_;
  std::vector<std::string> errors_;
  std::set<std::string> files_;
};

// Splits an attribute list of the form name="value" name2='value2', as the
// values of <Default> and <Style> hold them.
inline std::vector<std::pair<std::string, std::string>> SplitAttributeList(const std::string& list) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i]))) ++i;
    size_t nameStart = i;
    while (i < list.size() && list[i] != '=' && list[i] != ' ') ++i;
    std::string name = list.substr(nameStart, i - nameStart);
    while (i < list.size() && list[i] == ' ') ++i;
    if (i >= list.size() || list[i] != '=') break;
    ++i;
    while (i < list.size() && list[i] == ' ') ++i;
    if (i >= list.size() || (list[i] != '"' && list[i] != '\'')) break;
    char quote = list[i++];
    size_t valueStart = i;
    while (i < list.size() && list[i] != quote) ++i;
    out.emplace_back(name, list.substr(valueStart, i - valueStart));
    if (i < list.size()) ++i;
  }
  return out;
}

// The image file an image attribute names: the file='...' part of an image
// description, or the whole value when it is a plain file name.
inline std::string ImageFile(const std::string& value) {
  size_t p = value.find("file='");
  if (p != std::string::npos) {
    size_t end = value.find('\'', p + 6);
    return value.substr(p + 6, end == std::string::npos ? std::string::npos : end - p - 6);
  }
  size_t b = value.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = value.find_last_not_of(' ');
  return value.substr(b, e - b + 1);
}

inline bool IsImageAttribute(const std::string& name) {
  std::string n = Lower(name);
  return n.size() >= 5 && n.compare(n.size() - 5, 5, "image") == 0;
}

}  // namespace skin_test
