#pragma once

#include "report/model/Report.h"
#include "report/script/NameIndex.h"
#include "report/script/ScriptObjects.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace velkaro::report {

// The template's own objects as a script sees them: properties read from and written to the
// template's components (the engine prints what the script left there), dialog controls, the
// report's datasets and variables and the `Report` object. `Engine` belongs to the preparation:
// here its members fail with a clear message, and the engine's objects override engineMember().
//
// Components of the application a template was written for (query, table and connection
// objects) load with the template, but any use of them fails with a message naming the object.
// Nothing here reads files: Picture.LoadFromFile leaves the picture as it is.
class TemplateObjects : public ScriptObjects {
public:
    // The report must outlive this object; components must not be added or renamed meanwhile.
    explicit TemplateObjects(Report& report);

    bool hasObject(std::string_view name) override;
    Variant read(std::string_view object, std::span<const MemberStep> steps) override;
    void write(std::string_view object, std::span<const MemberStep> steps, const Variant& value) override;
    Variant call(std::string_view object, std::span<const MemberStep> steps) override;
    Variant variable(std::string_view name) override;
    void setVariable(std::string_view name, const Variant& value) override;
    void showMessage(const std::string& text) override { messages_.push_back(text); }

    // What ShowMessage was given, in order (the program shows them; tests read them).
    [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
    // Report.Terminated as the script left it.
    [[nodiscard]] virtual bool terminated() const { return terminated_; }

protected:
    // Engine.<steps>, read (call false) or called. The default throws velkaro::Error.
    virtual Variant engineMember(std::span<const MemberStep> steps, bool call);
    virtual void setEngineMember(std::span<const MemberStep> steps, const Variant& value);
    // Report.Terminated := value.
    virtual void setTerminated(bool value) { terminated_ = value; }
    [[nodiscard]] Component* findComponent(std::string_view name) const;
    [[nodiscard]] Report& report() { return report_; }

private:
    Variant datasetMember(Dataset& dataset, std::string_view object, std::span<const MemberStep> steps);
    Variant reportMember(std::span<const MemberStep> steps, bool call);
    Variant componentMember(Component& component, std::string_view object, std::span<const MemberStep> steps,
                            bool call);
    [[nodiscard]] Dataset* findDataset(std::string_view name) const;

    Report& report_;
    NameIndex<Component*> components_;
    std::map<const Dataset*, int64_t> recordNumbers_;
    std::vector<std::string> messages_;
    bool terminated_ = false;
};

} // namespace velkaro::report
