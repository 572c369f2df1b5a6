#include "step_four/ekyc_step_four_notifier.h"
