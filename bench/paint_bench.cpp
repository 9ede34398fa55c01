#include "registration.h"

namespace norvex::bench {

void RegisterPainting() {}

}  // namespace norvex::bench
