#pragma once

// Entry of the module inside a running QApplication.
void ekycMain();
