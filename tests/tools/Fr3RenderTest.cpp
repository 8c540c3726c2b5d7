// The fr3render tool as a user runs it on templates with a script: the handlers the template
// wires run while it prepares, and what the script gets wrong reaches standard error.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// errors holds standard error, read from a file after the run.
struct ToolRun {
    int status = -1;
    std::string output;
    std::string errors;
};

// The whole file as bytes; a file that does not open gives an empty string.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolRun runFr3render(const std::string& templatePath) {
    // One fixed file for standard error, overwritten by each run.
    const auto errorsPath = std::filesystem::temp_directory_path() / "fr3render-test-errors.txt";
    const std::string command =
        std::string(VELKARO_BINARY_DIR "/fr3render ") + templatePath + " --dump - 2>" + errorsPath.string();
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose, when the tool has exited and the file is complete.
    run.errors = readAll(errorsPath);
    return run;
}

// The script goes into the attribute as the designer writes it: lines joined by CR LF.
std::string escapedScript(const std::string& script) {
    std::string out;
    for (const char c : script) {
        if (c == '\n')
            out += "&#13;&#10;";
        else if (c == '<')
            out += "&#60;";
        else if (c == '>')
            out += "&#62;";
        else if (c == '&')
            out += "&#38;";
        else if (c == '"')
            out += "&#34;";
        else
            out += c;
    }
    return out;
}

// Builds a title band whose memo Cabecera shows memoText and wires CabeceraOnBeforePrint, and a
// page header Encabezado, holding the memo Aviso, that wires EncabezadoOnBeforePrint. memoText
// goes in unescaped.
std::string writeTemplate(const std::string& name, const std::string& script,
                          const std::string& memoText = "Fijo") {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"5.3.16\" "
        "ScriptLanguage=\"PascalScript\" "
        "ScriptText.Text=\"" +
        escapedScript(script) +
        "\">\n<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
        "LeftMargin=\"10\" "
        "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
        "<TfrxReportTitle Name=\"Titulo\" Left=\"0\" Top=\"20\" Width=\"718\" Height=\"20\">\n"
        "  <TfrxMemoView Name=\"Cabecera\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" Text=\"" +
        memoText +
        "\" OnBeforePrint=\"CabeceraOnBeforePrint\"/>\n"
        "</TfrxReportTitle>\n"
        "<TfrxPageHeader Name=\"Encabezado\" Left=\"0\" Top=\"60\" Width=\"718\" Height=\"20\" "
        "OnBeforePrint=\"EncabezadoOnBeforePrint\">\n"
        "  <TfrxMemoView Name=\"Aviso\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" "
        "Text=\"Borrador\"/>\n"
        "</TfrxPageHeader>\n"
        "</TfrxReportPage>\n</TfrxReport>\n";
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << xml;
    return path.string();
}

// The main block sets Veces to 10; each title print adds one and writes the count into Cabecera,
// and Encabezado hides itself.
constexpr const char* kHandlers = R"(var Veces: Integer;
procedure CabeceraOnBeforePrint(Sender: TfrxComponent);
begin
  Veces := Veces + 1;
  Cabecera.Text := 'Hecho ' + IntToStr(Veces);
end;
procedure EncabezadoOnBeforePrint(Sender: TfrxComponent);
begin
  Encabezado.Visible := False;
end;
begin
  Veces := 10;
end.)";

TEST(Fr3Render, TemplateHandlersHideABandAndSetAText) {
    const ToolRun run = runFr3render(writeTemplate("fr3render-handlers.fr3", kHandlers));
    ASSERT_EQ(run.status, 0) << run.errors;
    // The main block ran before the handler, which ran once for the title.
    EXPECT_NE(run.output.find("\"Hecho 11\" Cabecera"), std::string::npos) << run.output;
    // The template's own text Fijo has been replaced.
    EXPECT_EQ(run.output.find("Fijo"), std::string::npos) << run.output;
    // The hidden header's memo Aviso does not appear in the dump.
    EXPECT_EQ(run.output.find("Aviso"), std::string::npos) << run.output;
}

TEST(Fr3Render, ScriptFailuresReachStandardError) {
    // Every case but the last defines the header's handler, so only the title's handler varies.
    const std::string wired = "procedure EncabezadoOnBeforePrint(Sender: TfrxComponent);\nbegin\nend;\n";
    struct Case {
        const char* what;
        std::string script;
        int status;
        const char* message; // on standard error
    };
    // Problems that leave the report printable exit 0 with a note; a failing main block or a
    // structure that does not read exits 1.
    const Case cases[] = {
        {"a routine that does not compile, never run",
         wired + "procedure CabeceraOnBeforePrint(Sender: TfrxComponent);\nbegin\nend;\n"
                 "procedure Rota;\nbegin\n  NoExiste := 1;\nend;\nbegin\nend.",
         0, "Rota"},
        {"a handler the script does not define, noted and skipped", wired + "begin\nend.", 0,
         "CabeceraOnBeforePrint"},
        {"a main block that fails",
         wired + "procedure CabeceraOnBeforePrint(Sender: TfrxComponent);\nbegin\nend;\n"
                 "var x: Integer;\nbegin\n  x := StrToInt('doce');\nend.",
         1, "Guion"},
        {"a script whose structure does not read", "procedure A;\nbegin\n", 1, "Falta 'end'"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case; each message must appear on standard error.
        const ToolRun run = runFr3render(writeTemplate("fr3render-failure.fr3", c.script));
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << "\n" << run.errors;
    }
}

} // namespace
