#pragma once
// JsonView: one JSON object per line for everything the framework is told.
//
// The lines, with their members in this order (a stable format that scripts
// and the kernel tests read; keyview(1) documents it):
//   {"event":"key","type":6,"key":65,"modifiers":0,"nativeScanCode":38,
//    "nativeVirtualKey":0,"nativeModifiers":0,"text":"a","autorepeat":false,"count":1,
//    "code":30,"name":"KEY_A","time":5012345678}
//     (the framework's fields, then the Linux key code and name, null where
//     there is none, and CLOCK_MONOTONIC in microseconds when keyview got it)
//   {"event":"modifiers","modifiers":33554432}
//   {"event":"deviceCount","type":2,"count":1}
//   {"event":"quit"}
//   {"event":"vt","active":false,"vt":1}   (the plugin's VT switched away from; true: back)
//   {"event":"group","index":1,"name":"ru"}   (the layout group now active, shown with showLayoutGroups())

#include "line_view.h"

class JsonView : public LineView {
public:
    explicit JsonView(std::FILE *out) : LineView(out) {}

    void keyEvent(const VKeyEventRecord &record) override;
    void keyboardModifiersChanged(uint32_t modifiers) override;
    void deviceCountChanged(int type, int count) override;
    void quitRequested() override;
    void vtChanged(bool active, int number) override;

private:
    void layoutGroupChanged(const LayoutGroups::Switch &made) override;
};
