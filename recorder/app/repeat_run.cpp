#include "recorder/app/corvane_dlg.h"

// Repeating lands with the repeat run.
void CCorvaneDlg::StartRepeat() {}
