<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>Vexo Tandem Loading</source>
        <translation>Vexo Tandem 加载中</translation>
    </message>
    <message>
        <source>Syncing...</source>
        <translation>同步中...</translation>
    </message>
</context>
</TS>
