/*
 * Hands out one process-wide ServiceHooks, built at the first call.
 */
#include "service/ServiceHooks.h"

ServiceHooks& Hooks() {
  static ServiceHooks hooks;
  return hooks;
}
