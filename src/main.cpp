#include "main.h"

void ekycMain() {}
