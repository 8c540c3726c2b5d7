/*
 * Fills a file dialog's name field directly, or falls back to selectFile when Qt's own widgets are
 * absent.
 */
#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace velkaro::testing {

void typeFileName(QFileDialog& dialog, const QString& path) {
    const QFileInfo file(path);
    // The folder is set apart, so the field takes only the bare name.
    dialog.setDirectory(file.absolutePath());
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(file.fileName());
    else
        dialog.selectFile(path); // a platform dialog without Qt's widgets
}

} // namespace velkaro::testing
