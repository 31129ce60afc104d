#pragma once
// HumanView: a line for every key event, modifier change, keyboard count and
// VT switch, with the text typed so far beside each key press that changes it,
// and "layout now ru" for each switch of the layout group.
// Modifiers are shown when they differ from the last ones shown (none at first).

#include "attached_keyboards.h"
#include "line_view.h"
#include "typed_text.h"

class HumanView : public LineView {
public:
    explicit HumanView(std::FILE *out) : LineView(out) {}

    // From now on each change of the keyboard count is preceded by a line for
    // each keyboard attached or detached, with its node and name, as keyboards
    // tells them; it must outlive the view's deliveries.
    void showAttachedKeyboards(AttachedKeyboards &keyboards) { m_attached = &keyboards; }

    void keyEvent(const VKeyEventRecord &record) override;
    void keyboardModifiersChanged(uint32_t modifiers) override;
    void deviceCountChanged(int type, int count) override;
    void quitRequested() override;
    void vtChanged(bool active, int number) override;

    // The closing line: what is left of the typed text.
    void finish();

private:
    void layoutGroupChanged(const LayoutGroups::Switch &made) override;

    TypedText m_typed;
    // The translator tells the modifiers before every key event; only changes are shown.
    uint32_t m_shownModifiers = 0;
    AttachedKeyboards *m_attached = nullptr;
};
