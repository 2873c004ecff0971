/*
 * Resolves template names to places and seeds missing templates by copying. A missing text
 * template is copied from the file of its bare name in the template folder, and a missing link
 * template from the stock folder under the working folder. Both lookups place names through
 * TemplateLocation.
 */
#include "publish/TemplateFiles.h"

#include "transport/FtpFile.h"

namespace pv {

namespace {

constexpr const char* kStockTemplates = "Pressvane\\Templates\\";

bool HasFolderPart(const std::string& name) { return name.find_first_of("\\/") != std::string::npos; }

}  // namespace

TemplateFiles::TemplateFiles(FileAccess& files, Location workingFolder)
    : m_files(files), m_workingFolder(std::move(workingFolder)) {}

Location TemplateFiles::TemplateLocation(const std::string& name, const Location& templateFolder) const {
    // With template folder F, page.htm becomes F joined with page.htm; sub\page.htm, or any name
    // when there is no template folder, is parsed and placed under the working folder.
    return HasFolderPart(name) || templateFolder.Empty() ? Location::Parse(name).Under(m_workingFolder)
                                                         : templateFolder.Join(name);
}

Status TemplateFiles::LocateTextTemplate(const std::string& name, const Location& templateFolder, Location& where) {
    where = TemplateLocation(name, templateFolder);
    return LocateTextTemplate(where, templateFolder);
}

Status TemplateFiles::LocateTextTemplate(const Location& wanted, const Location& templateFolder) {
    CFTPFile file(m_files);
    // Any state other than absent, an unknown one included, counts as found.
    if (file.ExistState(wanted) != platform::Existence::absent) return Status::OK();
    const Location fallback = TemplateLocation(wanted.Name(), templateFolder);
    // When the wanted place is already the fallback there is nothing to copy from, so it fails as
    // missing.
    if (fallback.Path() == wanted.Path() || file.ExistState(fallback) == platform::Existence::absent)
        return Status::NotFound("Neither the TextTemplate nor the default TextTemplate exist. " + wanted.Display());
    if (!file.CopyFile(fallback, wanted))
        return Status::IoError("Error copying the default text template file to " + wanted.Display() + ". " +
                               file.ErrorText());
    return Status::OK();
}

Location TemplateFiles::LocateLinkTemplate(const std::string& name, const Location& templateFolder) {
    const Location where = TemplateLocation(name, templateFolder);
    LocateLinkTemplate(where);
    return where;
}

void TemplateFiles::LocateLinkTemplate(const Location& where) {
    CFTPFile file(m_files);
    if (file.ExistState(where) != platform::Existence::absent) return;
    const Location stock = m_workingFolder.Below(kStockTemplates).Join(where.Name());
    if (file.ExistState(stock) == platform::Existence::present) file.CopyFile(stock, where);
}

}  // namespace pv
