/*
 * Holds every user-facing text as one row per TextId, with English and an optional Chinese text,
 * and serves a text by indexing the row array with the id's numeric value. A compile-time check
 * keeps the rows in id order, so that index always lands on the right row. Text picks the language
 * from the host's language test on every call, and QtText wraps the result in a QString. A second
 * table maps resource numbers to a text and a language. PluginStrings builds the host-facing
 * resource array from it once, and PluginStringCount gives that array's length.
 */
#include "string_table.h"

#include "host_support.h"

#include <array>
#include <iterator>

namespace maxlinker {
namespace {

// The id field is never read at run time; it exists so rowsInIdOrder can prove that each row sits
// at its id's position.
struct TextRow {
    TextId id;
    const wchar_t* english;
    const wchar_t* chinese; // null: the English text serves both languages
};

// In the order of TextId.
constexpr TextRow kTexts[] = {
    {TextId::ActionCategory, L"Vexo Action Table", nullptr},
    {TextId::StartDescription, L"Start Vexo", nullptr},
    {TextId::SyncDescription, L"Sync", nullptr},
    {TextId::Connect, L"Connect to Vexo Render", L"连接到Vexo渲染器"},
    {TextId::Tandem, L"Tandem / Pause", L"实时更新 / 暂停"},
    {TextId::ViewSwitch, L"View Switch", L"开启/关闭视角同步"},
    {TextId::ViewSwitchToolbar, L"View Switch", L"视角同步"},
    {TextId::SendScenes, L"Send Scenes", L"同步场景"},
    {TextId::SendCameraTrack, L"Send current camera motion track", L"发送当前相机运动轨迹"},
    {TextId::SendLights, L"Send Lights", L"同步灯光"},
    {TextId::ExportVxp, L"Export Vexo Render File", L"导出 .vxp文件"},
    {TextId::ExportVxpToolbar, L"Export .Vxp", L"导出 .Vxp"},
    {TextId::ExportSkp, L"Export SketchUp File", L"导出 .skp文件"},
    {TextId::ExportSkpToolbar, L"Export .Skp", L"导出 .Skp"},
    {TextId::Settings, L"Settings", L"设置"},
    {TextId::QuickProOptimize, L"Quick ProOptimize", L"快速专业优化"},
    {TextId::CoreCaption, L"VXR Core", nullptr},
    {TextId::WarningCaption, L"Warning", nullptr},
    {TextId::ExceptionIntro, L"Exception catched in ", nullptr},
    {TextId::UnknownException, L"unknown exception", nullptr},
    {TextId::CannotConnect, L"Cannot connect to Vexo Render, please restart it and try again. \n",
     L"无法连接到Vexo 请重新同步\n"},
    {TextId::RendererTooOld,
     L"The current version of Vexo Render does not support Tandem plugin, please upgrade to version 2.6 and "
     L"above.             \n",
     L"当前 Vexo渲染器 版本不支持实时联动，请升级至2.6及以上版本            \n"},
    {TextId::SwitchToPerspective, L"Please switch to perspective view to get better experience.   \n",
     L"请切换至透视视角以获得最佳体验!   \n"},
    {TextId::UserCancel, L"User cancel     \n", L"用户取消     \n"},
    {TextId::ConnectError, L"Cannot connect to Vexo render, please retry     \n",
     L"无法链接到Vexo渲染器，请重试     \n"},
    {TextId::Rendering, L"Please retry after exit rendering mode or finish the rendering within Vexo Render     \n",
     L"正在渲染中，请在渲染结束后重试     \n"},
    {TextId::NotOpen, L"Please create or open a project with Vexo Render     \n",
     L"请在Vexo渲染器中新建或打开一个项目     \n"},
    {TextId::ModelInvalid, L"The model association with the Vexo Render has been broken     \n",
     L"模型与Vexo渲染器的关联已经断开     \n"},
    {TextId::OperationTimeout, L"Operation timeout, please retry     \n", L"操作超时，请重试     \n"},
    {TextId::ExportVxpTitle, L"Vexo Sync(Export .VXP)", nullptr},
    {TextId::ExportSkpTitle, L"Vexo Sync(Export .SKP)", nullptr},
    {TextId::GroupExportHelpTitle, L"Vexo Sync - Preserve Group Structure - Introduction for Beginners",
     L"Vexo同步插件-保留组结构-新人指导"},
    // Followed by the plug-in's version.
    {TextId::QuickProOptimizerTitle, L"Quick ProOptimizer - ", L"快速专业优化 - "},
    {TextId::QuickProOptimizerProgressTitle, L"Quick ProOptimizer", nullptr},
    {TextId::NewVersion, L"New Version", L"有新版本"},
    // %1 stands for the Base64 text of the switch's PNG picture.
    {TextId::CoordinateXYTip,
     L"<html><head/><body><p>X/Y Switch: Applies to new projects.Projects saved with Vexo Sync versions prior to "
     L"2.9.8, or versions after 3.3.1</p><p><img src='data:image/png;base64, %1'/></p></body></html>",
     L"<html><head/><body><p>X/Y 交换：适用于新项目和2.9.8之前及3.3.1之后插件版本保存的项目</p><p><img src = "
     L"'data:image/png;base64, %1' /></p></body></html>"},
    {TextId::CoordinateFlipTip,
     L"<html><head/><body><p>Y/-Y Switch: Applies to projects saved with Vexo Sync from version 3.0 to 3.2</p><p><img "
     L"src='data:image/png;base64, %1'/></p></body></html>",
     L"<html><head/><body><p>Y/-Y 交换：适用于 3.0 - 3.2 插件版本保存的项目</p><p><img src = "
     L"'data:image/png;base64, %1' /></p></body></html>"},
    {TextId::LibraryDescription, L"A Vexo Sync for 3ds max", nullptr},
    {TextId::ExporterLongDescription, L"Trimble SketchUp Scene File", nullptr},
    {TextId::ExporterShortDescription, L"Export .vxp File", nullptr},
    {TextId::ExporterAuthor, L"Vexo", nullptr},
    {TextId::ExporterCopyright, L"Copyright Vexo", nullptr},
};

// True only when each row's id equals its index and ExporterCopyright, the last id, is the last
// row. Example: if Connect were listed before SyncDescription, row 2 would hold id 3, and the loop
// would return false.
constexpr bool rowsInIdOrder() {
    for (size_t i = 0; i < std::size(kTexts); ++i)
        if (static_cast<size_t>(kTexts[i].id) != i)
            return false;
    return static_cast<size_t>(TextId::ExporterCopyright) + 1 == std::size(kTexts);
}
// Any missing, extra or reordered row fails the build, which is what lets the lookups below index
// without searching.
static_assert(rowsInIdOrder(), "one row per text id, in id order");

// The string resources by number: the action table's category, descriptions and short names in both languages.
struct ResourceRow {
    // The number the host asks for when it loads a string resource from the module.
    UINT number;
    TextId text;
    // Selects ChineseText, which falls back to the English text for rows without Chinese.
    bool chinese;
};

// Numbers are unique, but texts repeat. For example, 131 and 133 both give the English
// camera-track text, and 104 and 204 both give ViewSwitch.
constexpr ResourceRow kResources[] = {
    {6, TextId::ActionCategory, false},     {101, TextId::Connect, false},
    {103, TextId::Tandem, false},           {104, TextId::ViewSwitch, false},
    {106, TextId::SendScenes, false},       {107, TextId::SendLights, false},
    {108, TextId::ExportVxp, false},        {109, TextId::ExportSkp, false},
    {110, TextId::Settings, false},         {111, TextId::QuickProOptimize, false},
    {120, TextId::Connect, true},           {121, TextId::Tandem, true},
    {123, TextId::ViewSwitch, true},        {124, TextId::SendScenes, true},
    {125, TextId::SendLights, true},        {126, TextId::ExportVxp, true},
    {127, TextId::ExportSkp, true},         {128, TextId::Settings, true},
    {129, TextId::QuickProOptimize, true},  {131, TextId::SendCameraTrack, false},
    {132, TextId::SendCameraTrack, true},   {133, TextId::SendCameraTrack, false},
    {201, TextId::StartDescription, false}, {203, TextId::SyncDescription, false},
    {204, TextId::ViewSwitch, false},       {206, TextId::SendScenes, false},
    {207, TextId::SendLights, false},       {208, TextId::ExportVxp, false},
    {209, TextId::ExportSkp, false},        {210, TextId::Settings, false},
    {211, TextId::QuickProOptimize, false},
};

} // namespace

// Direct index by the id's value, which the static check guarantees to be the row's position.
const wchar_t* EnglishText(TextId id) {
    return kTexts[static_cast<size_t>(id)].english;
}

const wchar_t* ChineseText(TextId id) {
    const TextRow& row = kTexts[static_cast<size_t>(id)];
    // For a row such as CoreCaption, whose Chinese is null, the English text is returned. Every
    // English entry is non-null, so the result is never null.
    return row.chinese ? row.chinese : row.english;
}

const wchar_t* Text(TextId id) {
    // The language is decided on each call, not cached.
    return HostIsChinese() ? ChineseText(id) : EnglishText(id);
}

QString QtText(TextId id) {
    // Reads up to the terminating null, so the whole literal is converted.
    return QString::fromWCharArray(Text(id));
}

const StringResource* PluginStrings() {
    // The lambda runs once, under C++ thread-safe static initialisation. The pointers it stores
    // point to wide string literals with static storage, so they stay valid for the process.
    static const auto strings = [] {
        // One entry per kResources row, in the same order.
        std::array<StringResource, std::size(kResources)> table{};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = {kResources[i].number,
                        kResources[i].chinese ? ChineseText(kResources[i].text) : EnglishText(kResources[i].text)};
        return table;
    }();
    // The array is static, so the pointer stays valid after return; its length is
    // PluginStringCount.
    return strings.data();
}

size_t PluginStringCount() {
    // Matches the size of the array PluginStrings builds, because both come from kResources.
    return std::size(kResources);
}

} // namespace maxlinker
