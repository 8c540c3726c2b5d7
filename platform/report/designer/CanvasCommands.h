#pragma once

class QToolBar;

namespace velkaro::report::designer {

class ReportDesigner;

// The canvas's commands in the designer's toolbar: cut, copy, paste, and the Insertar menu (bands,
// report objects, dialog controls), each acting on the page shown.
void addCanvasCommands(QToolBar& toolbar, ReportDesigner& designer);

} // namespace velkaro::report::designer
