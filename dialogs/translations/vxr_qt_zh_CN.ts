<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CompatibilityDialog</name>
    <message>
        <source>Vexo Sync - Tip</source>
        <translation>Vexo同步 - 提示</translation>
    </message>
    <message>
        <source>Sync structure of light component：</source>
        <translation>同步灯光组件结构：</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>同步</translation>
    </message>
    <message>
        <source>After sync, instance lights are auto-grouped within Vexo Render, and the group hierarchy cannot be modified. Color, Colour Temperature , Cone Angle and IES parameters will not be synced.</source>
        <translation>同步后，实例灯光会在Vexo渲染器中自动成组，且组层级不可修改。颜色、色温、锥角和 IES 参数不会同步。</translation>
    </message>
    <message>
        <source>Unsync</source>
        <translation>不同步</translation>
    </message>
    <message>
        <source>After sync, instance lights will exist separately and individually in the Object list of Vexo Render.</source>
        <translation>同步后，实例灯光将在Vexo渲染器的对象列表中各自独立存在。</translation>
    </message>
    <message>
        <source>Don&apos;t show again (Modifiable within settings)</source>
        <translation>不再显示（可在设置中修改）</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>GroupExportMsg</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Example of grouping</source>
        <translation>分组示例</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;* Only Vexo Render &lt;span style=&quot; color:#ffaa00;&quot;&gt;version 2.3 and above&lt;/span&gt; supports the &lt;span style=&quot; font-style:italic;&quot;&gt;Keep Group Hierarchy&lt;/span&gt; feature. &lt;span style=&quot; color:#868686;&quot;&gt;(The exported model does not support &lt;/span&gt;&lt;span style=&quot; font-style:italic; color:#868686;&quot;&gt;Synchronised Coordinate&lt;/span&gt;&lt;span style=&quot; color:#868686;&quot;&gt; yet, Please use &lt;/span&gt;&lt;span style=&quot; font-style:italic; color:#868686;&quot;&gt;Align&lt;/span&gt;&lt;span style=&quot; color:#868686;&quot;&gt; function to align the coordinate positions first.)&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;* 仅 Vexo渲染器 &lt;span style=&quot; color:#ffaa00;&quot;&gt;2.3 及以上版本&lt;/span&gt;支持&lt;span style=&quot; font-style:italic;&quot;&gt;保留组结构&lt;/span&gt;功能。&lt;span style=&quot; color:#868686;&quot;&gt;（导出的模型暂不支持&lt;/span&gt;&lt;span style=&quot; font-style:italic; color:#868686;&quot;&gt;同步坐标&lt;/span&gt;&lt;span style=&quot; color:#868686;&quot;&gt;，请先使用&lt;/span&gt;&lt;span style=&quot; font-style:italic; color:#868686;&quot;&gt;对齐&lt;/span&gt;&lt;span style=&quot; color:#868686;&quot;&gt;功能对齐坐标位置。）&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>ProgressBar</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Processing ...</source>
        <translation>处理中...</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QuickOpt</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Add ProOptimizer Modifier</source>
        <translation>添加专业优化修改器</translation>
    </message>
    <message>
        <source>Objects:</source>
        <translation>对象：</translation>
    </message>
    <message>
        <source>Faces:</source>
        <translation>面数：</translation>
    </message>
    <message>
        <source>Vertices:</source>
        <translation>顶点数：</translation>
    </message>
    <message>
        <source>Vertices %:</source>
        <translation>顶点 %：</translation>
    </message>
    <message>
        <source>Keep UV Boundaries</source>
        <translation>保持 UV 边界</translation>
    </message>
    <message>
        <source>Apply optimization</source>
        <translation>应用优化</translation>
    </message>
    <message>
        <source>Delete ProOptimizer Modifier</source>
        <translation>删除专业优化修改器</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Vexo Sync - [*] - Setting</source>
        <translation>Vexo同步 - [*] - 设置</translation>
    </message>
    <message>
        <source>Already the latest version</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>Global Settings</source>
        <translation>全局设置</translation>
    </message>
    <message>
        <source>Display choose sync method dialog</source>
        <translation>显示选择同步方式对话框</translation>
    </message>
    <message>
        <source>To ensure that the material would not lost, we will modify the material name with the same name for you, checking this option will automatically save the Max file after the modification is completed.</source>
        <translation>为确保材质不会丢失，我们会为您修改同名材质的名称；勾选此项后，修改完成时将自动保存 Max 文件。</translation>
    </message>
    <message>
        <source>Automatically save scenes after sync</source>
        <translation>同步后自动保存场景</translation>
    </message>
    <message>
        <source>Resize bitmap(Pixel)  </source>
        <translation>调整贴图尺寸（像素）</translation>
    </message>
    <message>
        <source>Select coordinate switch method</source>
        <translation>选择坐标交换方式</translation>
    </message>
    <message>
        <source>X/Y Switch</source>
        <translation>X/Y 交换</translation>
    </message>
    <message>
        <source>Y/-Y Switch</source>
        <translation>Y/-Y 交换</translation>
    </message>
    <message>
        <source>Sync structure of light component</source>
        <translation>同步灯光组件结构</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>同步</translation>
    </message>
    <message>
        <source>After sync, instance lights are auto-grouped within Vexo Render, and the group hierarchy cannot be modified. Color, Colour Temperature , Cone Angle and IES parameters will not be synced.</source>
        <translation>同步后，实例灯光会在Vexo渲染器中自动成组，且组层级不可修改。颜色、色温、锥角和 IES 参数不会同步。</translation>
    </message>
    <message>
        <source>Unsync</source>
        <translation>不同步</translation>
    </message>
    <message>
        <source>After sync, instance lights will exist separately and individually in the Object list of Vexo Render.</source>
        <translation>同步后，实例灯光将在Vexo渲染器的对象列表中各自独立存在。</translation>
    </message>
</context>
<context>
    <name>SkpExpDialog</name>
    <message>
        <source>choose src Directory.</source>
        <translation>选择源文件夹。</translation>
    </message>
    <message>
        <source>SketchUP(*.skp);;All files(*.*)</source>
        <translation>SketchUP 文件(*.skp);;所有文件(*.*)</translation>
    </message>
    <message>
        <source>Vexo Render(*.vxp *.VXP);;All files(*.*)</source>
        <translation>Vexo渲染器文件(*.vxp *.VXP);;所有文件(*.*)</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>选择文件</translation>
    </message>
</context>
<context>
    <name>SkpExp_dialog</name>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>导出文件</translation>
    </message>
    <message>
        <source>Selected Only</source>
        <translation>仅导出选中对象</translation>
    </message>
    <message>
        <source>Keep Group Hierarchy</source>
        <translation>保留组结构</translation>
    </message>
    <message>
        <source>group hierarchy: 1-tier</source>
        <translation>组结构：1 层</translation>
    </message>
    <message>
        <source>group hierarchy: 2-tier</source>
        <translation>组结构：2 层</translation>
    </message>
    <message>
        <source>Resize Bitmap(Pixel) : 512 * 512</source>
        <translation>调整贴图尺寸（像素）：512 * 512</translation>
    </message>
    <message>
        <source>Resize Bitmap(Pixel) : 1024 * 1024</source>
        <translation>调整贴图尺寸（像素）：1024 * 1024</translation>
    </message>
    <message>
        <source>Hide All Edges</source>
        <translation>隐藏所有边线</translation>
    </message>
    <message>
        <source>Origin To Center</source>
        <translation>原点居中</translation>
    </message>
    <message>
        <source>Merge Coplanar Faces</source>
        <translation>合并共面</translation>
    </message>
    <message>
        <source>If the scene contains instances applied with Xform modifier, instances may have malposition after getting collapsed.</source>
        <translation>如果场景中有应用了 XForm 修改器的实例，塌陷后实例可能会出现错位。</translation>
    </message>
    <message>
        <source>Auto Collapse</source>
        <translation>自动塌陷</translation>
    </message>
    <message>
        <source>Including Hidden Objects</source>
        <translation>包含隐藏对象</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;New Version available&lt;/p&gt;&lt;p&gt;3.0.0.0000&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;有新版本&lt;/p&gt;&lt;p&gt;3.0.0.0000&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Current Version  3.0.0.0000</source>
        <translation>当前版本  3.0.0.0000</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>更新内容</translation>
    </message>
    <message>
        <source>Download now </source>
        <translation>立即下载</translation>
    </message>
    <message>
        <source>Remind me later</source>
        <translation>稍后提醒</translation>
    </message>
</context>
<context>
    <name>betaTips</name>
    <message>
        <source>Vexo Tandem - Prompt</source>
        <translation>Vexo实时联动 - 提示</translation>
    </message>
    <message>
        <source>The current version is a test version of the plugin, and there may be instability and incomplete functionality. Please do not use this version in formal projects.</source>
        <translation>当前版本为插件的测试版本，可能存在不稳定和功能不完善的情况。请勿在正式项目中使用此版本。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>coordinateTipsDialog</name>
    <message>
        <source>Vexo Tandem - Tips</source>
        <translation>Vexo实时联动 - 提示</translation>
    </message>
    <message>
        <source>If the model is relatively rotated after synchronization, please stop sync, and switch the &quot;Choose Sync Method&quot; in plugin &quot;Settings&quot;.</source>
        <translation>如果同步后模型发生了相对旋转，请停止同步，并在插件“设置”中切换“选择同步方式”。</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>不再显示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>waitpane</name>
    <message>
        <source>Vexo Tandem Loading...</source>
        <translation>Vexo实时联动加载中...</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
</context>
</TS>
