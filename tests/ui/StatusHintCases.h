#pragma once
// What the hint says where each system words it its own way: the pedals refused, held by
// another program, or no HID device at all. Each system brings its own source.
#include <QList>
#include <QString>

struct TSystemHintCase {
    const char* situation;   // as the demo stages it
    QString says;            // a part of the hint
    QString command;         // a command in it to copy, if any
};

QList<TSystemHintCase> SystemHintCases();
