// Texture > Export > to DDS...: faces to DDS files. The compression is the file type chosen in
// the save dialog; the first type is the usual one for the face (BC1, BC3 with alpha, BC5 for a
// normal map), made by the fast encoder; the types after the uncompressed one are the same
// formats made with high quality (the exhaustive cluster fit, many times slower). The blocks are
// compressed on every core by the writer; a folder's textures are one job (pictures/dds_files.h).
#include <QString>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/export_files.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "io/tex_file.h"
#include "pictures/dds_files.h"
#include "pictures/dds_writer.h"

namespace {

struct SDdsChoice {
    const char* label;
    DdsFormat format;   // Unknown: the usual one, or with `uncompressed` BGRA/BGR/L8
    bool uncompressed;
    DdsQuality quality = DdsQuality::Fast;
};

// The save dialog's file types, in this order.
const SDdsChoice DdsChoices[] = {
    {nullptr, DdsFormat::Unknown, false},  // the usual format, labelled with its name
    {"DDS BC1, no alpha (*.dds)", DdsFormat::BC1, false},
    {"DDS BC2, sharp alpha (*.dds)", DdsFormat::BC2, false},
    {"DDS BC3, smooth alpha (*.dds)", DdsFormat::BC3, false},
    {"DDS BC4, one channel (*.dds)", DdsFormat::BC4, false},
    {"DDS BC5, normal map x and y (*.dds)", DdsFormat::BC5, false},
    {"DDS uncompressed, BGRA / BGR / L8 (*.dds)", DdsFormat::Unknown, true},
    {nullptr, DdsFormat::Unknown, false, DdsQuality::High},  // the usual format, high quality
    {"DDS BC1, high quality (*.dds)", DdsFormat::BC1, false, DdsQuality::High},
    {"DDS BC2, high quality (*.dds)", DdsFormat::BC2, false, DdsQuality::High},
    {"DDS BC3, high quality (*.dds)", DdsFormat::BC3, false, DdsQuality::High},
    {"DDS BC4, high quality (*.dds)", DdsFormat::BC4, false, DdsQuality::High},
    {"DDS BC5, high quality (*.dds)", DdsFormat::BC5, false, DdsQuality::High},
};

QString DdsFilter(const CImage& face) {
    QString filter;
    for (const SDdsChoice& c : DdsChoices) {
        if (!filter.isEmpty()) filter += "|";
        const QString usual = c.quality == DdsQuality::High ? "DDS %1, usual for this texture, high quality (*.dds)"
                                                            : "DDS %1, usual for this texture (*.dds)";
        filter += c.label ? QString(c.label) : usual.arg(DdsFormatName(DefaultDdsFormat(face)));
        filter += "|*.dds";
    }
    return filter;
}

// A face, or a texture with at least one face (as the pixel commands take the selection).
bool SelectionHasFaces(const TSelection& s) {
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture || s.texture->faceCount == 0) return false;
    return s.kind == TSelectionKind::Texture || s.index < s.texture->faceCount;
}

}  // namespace

void TForm1::ExportFacesToDds(const std::vector<const CImage*>& faces, const std::string& proposedName) {
    for (const CImage* face : faces)
        if (!face) return;
    SFileDialog d;
    d.title = faces.size() == 6 ? "Save Cube Map to DDS" : "Save Texture to DDS";
    d.filter = DdsFilter(*faces.front());
    d.defaultSuffix = "dds";
    d.proposedName = PathText(proposedName + ".dds");
    d.confirmOverwrite = true;
    const std::optional<QString> chosen = Ui().saveFile(d);
    if (!chosen) return;
    const SDdsChoice& choice = DdsChoices[d.chosenFilter >= 0 && size_t(d.chosenFilter) < std::size(DdsChoices) ? d.chosenFilter : 0];
    SDdsWriteOptions options;
    options.format = choice.format;
    options.uncompressed = choice.uncompressed;
    options.quality = choice.quality;
    std::string error;
    bool saved = false;
    RunBusy("Exporting", WorkCancel::Offered, [&] { saved = SaveDds(faces, PathBytes(*chosen), options, error); });
    if (!saved) Ui().message("message", "Unable to save DDS (" + QString::fromStdString(error) + "): " + *chosen);
    else RememberDialogFolder(d.title, *chosen);
}

void TForm1::ExportSelectedtoDds1Click() {
    const TSelection s = GetSelection();
    if (!SelectionHasFaces(s)) return;
    const CTexture& t = *s.texture;
    if (s.kind != TSelectionKind::Texture) {
        ExportFacesToDds({t.faces[s.index].image}, ExportFileName(t, s.index));
        return;
    }
    for (const SDdsTextureFile& file : DdsFilesOfTexture(t)) ExportFacesToDds(file.faces, file.name);
}

void TForm1::ExporttoDds2Click() {
    const TSelection s = GetSelection();
    if (!s.valid) return;
    if (s.kind != TSelectionKind::Folder) {
        ExportSelectedtoDds1Click();
        return;
    }
    CTexFolder* folder = s.subfolder ? s.subfolder : s.folder;
    if (!folder || folder->textures.count() == 0) return;
    const std::optional<QString> chosen = Ui().chooseDirectory("Export Folder to DDS");
    if (!chosen) return;
    std::vector<SDdsFileJob> files;
    std::vector<SExportItem> items;
    std::vector<std::string> labels;
    for (uint32_t t = 0; t < folder->textures.count(); ++t) {
        const CTexture& texture = *folder->textures.at(t);
        for (SDdsTextureFile& file : DdsFilesOfTexture(texture)) {
            files.push_back({std::move(file.faces), {}});
            items.push_back({file.name, {".dds"}});
            labels.push_back(texture.name);
        }
    }
    const std::optional<SExportPlan> plan = AskExportPlan(PathBytes(*chosen), items);
    if (!plan) return;
    for (size_t i = 0; i < files.size(); ++i) files[i].path = plan->path(i, ".dds");
    std::vector<std::string> errors;
    RunBusy("Exporting", WorkCancel::Offered, [&] {
        busyProgress.start(uint32_t(files.size()));
        errors = SaveDdsFiles(files, SDdsWriteOptions{}, [&](size_t first, size_t) {
            busyProgress.done = uint32_t(first);
            busyProgress.item(labels[first]);
        });
        busyProgress.done = uint32_t(files.size());
    });
    std::vector<std::string> failed;
    for (size_t i = 0; i < files.size(); ++i)
        if (!errors[i].empty()) failed.push_back(files[i].path + " (" + errors[i] + ")");
    QString text;
    if (!failed.empty())
        text = "Unable to save DDS: " + PathText(failed.front()) +
               (failed.size() > 1 ? QString(" and %1 more").arg(failed.size() - 1) : QString());
    if (!plan->renamed.empty()) text += (text.isEmpty() ? "" : "\n") + RenamedNote(*plan);
    if (!failed.empty())
        Ui().message("message", text);
    else if (!text.isEmpty())
        Ui().inform("message", text);
}
