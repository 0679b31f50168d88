#include "recorder/app/corvane_dlg.h"

// Recording lands with the capture engine.
void CCorvaneDlg::RecordCommand() {}
