#include "string_table.h"

#include <iterator>

namespace maxlinker {

namespace {

const StringResource kStrings[] = {
    {6, L"Vexo Action Table"},
    {101, L"Connect to Vexo Render"},
    {103, L"Tandem / Pause"},
    {104, L"View Switch"},
    {106, L"Send Scenes"},
    {107, L"Send Lights"},
    {108, L"Export Vexo Render File"},
    {109, L"Export SketchUp File"},
    {110, L"Settings"},
    {111, L"Quick ProOptimize"},
    {120, L"连接到Vexo渲染器"},
    {121, L"实时更新 / 暂停"},
    {123, L"开启/关闭视角同步"},
    {124, L"同步场景"},
    {125, L"同步灯光"},
    {126, L"导出 .vxp文件"},
    {127, L"导出 .skp文件"},
    {128, L"设置"},
    {129, L"快速专业优化"},
    {131, L"Send current camera motion track"},
    {132, L"发送当前相机运动轨迹"},
    {133, L"Send current camera motion track"},
    {201, L"Start Vexo"},
    {203, L"Sync"},
    {204, L"View Switch"},
    {206, L"Send Scenes"},
    {207, L"Send Lights"},
    {208, L"Export Vexo Render File"},
    {209, L"Export SketchUp File"},
    {210, L"Settings"},
    {211, L"Quick ProOptimize"},
};

} // namespace

const StringResource* PluginStrings() {
    return kStrings;
}

size_t PluginStringCount() {
    return std::size(kStrings);
}

} // namespace maxlinker
