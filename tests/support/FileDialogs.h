#pragma once

#include <QString>

class QFileDialog;

namespace velkaro::testing {

// Types a file's path into a file dialog as a user would. QFileDialog::selectFile leaves the
// name field alone while it has the focus, which depends on when the window got activated, so
// tests that used it now and then saved under the dialog's proposed name.
void typeFileName(QFileDialog& dialog, const QString& path);

} // namespace velkaro::testing
