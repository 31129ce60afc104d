/*
 * Steps a key state through a compose sequence: idle, waiting for a first character, then holding
 * one until the next key. The two static functions open a sequence or replace its pending
 * character, and continueSequence moves it on or ends it by the compose table. All progress lives
 * in the VKeyState passed in.
 */
#include "vkeycompose.h"

using namespace VKeymap;
using ComposeState = VKeyState::ComposeState;

void VKeyCompose::composeKey(VKeyState &state, bool firstPress)
{
    if (firstPress)
        state.composeState = ComposeState::ComposeKeyPressed;
}

bool VKeyCompose::deadKey(VKeyState &state, uint16_t character, bool firstPress)
{
    if (!firstPress)
        return false;
    // The state is tested too, because deadUnicode keeps its old value after a sequence has ended.
    if (state.composeState == ComposeState::DeadKeyPending && state.deadUnicode == character) {
        state.composeState = ComposeState::Idle;
        return true;
    }
    // So a dead key after the compose key, or after another dead key, becomes the pending one.
    if (character != NoCharacter) {
        state.deadUnicode = character;
        state.composeState = ComposeState::DeadKeyPending;
    }
    return false;
}

VKeyCompose::Continuation VKeyCompose::continueSequence(VKeyState &state, uint16_t character) const
{
    switch (state.composeState) {
    case ComposeState::ComposeKeyPressed:
        if (character != NoCharacter && beginsRecord(character)) {
            state.deadUnicode = character;
            state.composeState = ComposeState::DeadKeyPending;
            return {Outcome::Waiting};
        }
        state.composeState = ComposeState::Idle;
        return {Outcome::Ordinary};
    case ComposeState::DeadKeyPending: {
        // The pending character stands when the pair composes to nothing.
        uint16_t result = state.deadUnicode;
        // With the built-in table '^' then 'e' gives 'ê', while '^' then 'k' gives '^' and the 'k'
        // is not typed. A key without a character ends the sequence the same way.
        if (character != NoCharacter) {
            const uint16_t match = composed(state.deadUnicode, character);
            if (match != NoCharacter)
                result = match;
        }
        state.composeState = ComposeState::Idle;
        return {Outcome::Composed, result};
    }
    case ComposeState::Idle:
        break;
    }
    return {Outcome::Ordinary};
}

bool VKeyCompose::beginsRecord(uint16_t first) const
{
    for (int32_t i = 0; i < m_size; ++i) {
        if (m_table[i].first == first)
            return true;
    }
    return false;
}

uint16_t VKeyCompose::composed(uint16_t first, uint16_t second) const
{
    for (int32_t i = 0; i < m_size; ++i) {
        if (m_table[i].first == first && m_table[i].second == second)
            return m_table[i].result;
    }
    return NoCharacter;
}
