/*
 * Registers the state folder listener before the program's tests start running.
 */
#include "PrivateStateFolder.h"

namespace {
const bool registered = vel::test::RegisterPrivateStateFolder();
}  // namespace
