#pragma once

// Qt asks the X server for every change of the keyboard state, the state of
// the pointer's buttons included, so that every click anywhere on the display
// (each of Fennick's, each of a replay's, each of the user's) wakes the
// program twice, on Qt's event thread and on the user-interface thread, for
// a state Qt never reads. Once the application's connection is open this
// narrows the selection to the modifiers and the layout group, which Qt
// does read. Called once as the backend is installed: it acts when the Qt
// application of the process is made on an X display.
void TrimQtKeyboardStateEvents();
