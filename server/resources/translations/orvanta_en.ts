<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ClipboardHistoryViewHost</name>
    <message numerus="yes">
        <source>%n Items</source>
        <translation>
            <numerusform>%n Item</numerusform>
            <numerusform>%n Items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LongTextPreferenceDialog</name>
    <message numerus="yes">
        <source>%n character(s)</source>
        <translation>
            <numerusform>%n character</numerusform>
            <numerusform>%n characters</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VocabularyFormViewHost</name>
    <message numerus="yes">
        <source>Keep the hint under %n character(s)</source>
        <translation>
            <numerusform>Keep the hint under %n character</numerusform>
            <numerusform>Keep the hint under %n characters</numerusform>
        </translation>
    </message>
</context>
</TS>
