// A lower layer that reaches up into the driver: the layering check must
// reject this tree.
#pragma once

#include "driver/higher.h"
