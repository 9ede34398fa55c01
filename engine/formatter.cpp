#include "norvex.h"
