#include "step_three/ekyc_step_three_notifier.h"
