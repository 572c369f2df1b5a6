#include "capture/capture_front_id_notifier.h"
