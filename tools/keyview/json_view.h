#pragma once
// JsonView: one JSON object per line for everything the framework is told.
//
// The lines, with their members in this order (a stable format that scripts
// and the kernel tests read):
//   {"event":"key","type":6,"key":65,"modifiers":0,"nativeScanCode":38,
//    "nativeVirtualKey":0,"nativeModifiers":0,"text":"a","autorepeat":false,"count":1}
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
