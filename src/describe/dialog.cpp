/*
 * Scans lower-cased description lines for element words and collects the elements into numbered
 * dialogs, with an optional parallel list telling where each one stood. The line index is passed
 * by reference to the block readers, which leave it on the line of the element's last key, so the
 * outer loop resumes after that line. An element without a usable dialog number still goes through
 * its reader, because its lines must be consumed, but its values are discarded.
 */
#include "describe/dialog.h"

#include <array>
#include <string_view>
#include <utility>

#include "describe/catalogue.h"
#include "describe/keyreaders.h"

namespace eb {

namespace {

using namespace keyreaders;

// Searched in this order; the first word the line contains decides.
constexpr std::array<std::pair<std::string_view, TDialogElement>, 4> kDialogWords = {{
    {"_picture", TDialogElement::Picture},
    {"_text", TDialogElement::Text},
    {"_button", TDialogElement::Button},
    {"switchgrp", TDialogElement::SwitchGrp},
}};

void ReadText(const Lines& lines, std::size_t& i, RDialogText& t, RItemSource* src) {
    // The readers hold references into t, so t has to outlive the call. Each offset is the key's
    // length plus one separator: "font" takes 5, so its value starts at the fifth character after
    // the key's first. The order is binding, since a key standing before the one that is due is
    // passed over.
    const std::vector<RKeyReader> keys = {Int("vx", t.vx),           Int("vy", t.vy),          Int("vw", t.vw),
                                          Str("font", t.font, 5),     Int("size", t.size),      Str("style", t.style, 6),
                                          Color("color", t.color, 6), Str("value", t.value, 6)};
    ReadKeyBlock(lines, i, keys, {}, src);
}

void ReadButton(const Lines& lines, std::size_t& i, RDialogBtn& b, RItemSource* src) {
    const std::vector<RKeyReader> keys = {Int("vx", b.vx),        Int("vy", b.vy),       Str("align", b.align, 6),
                                          Str("fn1", b.fn1, 4),   Str("fn2", b.fn2, 4),  Str("fn3", b.fn3, 4),
                                          Str("go", b.go, 3),     Str("hint", b.hint, 5), Str("wav", b.wav, 4)};
    ReadKeyBlock(lines, i, keys, {}, src);
}

}  // namespace

const char* DialogElementWord(TDialogElement kind) {
    // Returning data() as a C string works because the views cover whole string literals, which
    // end in a null.
    for (const auto& [word, k] : kDialogWords)
        if (k == kind) return word.data();
    return "";
}

RDialogCatalogue ParseDialogs(const std::vector<std::string>& lines, const RFolders& folders,
                              std::vector<RDialogSource>* sources) {
    RDialogCatalogue c;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const TDialogElement* kind = nullptr;
        for (const auto& [word, k] : kDialogWords)
            if (line.find(word) != std::string::npos) {
                kind = &k;
                break;
            }
        if (!kind) continue;
        // The first number anywhere in the line is the dialog's; the picture's own line may
        // carry it in the file name. Without a usable number the element is read and dropped.
        const std::int32_t number = ReadIntValue(line, 1);
        const bool used = number >= 1 && number <= kMaxDialogs;
        // Only grows: number 3 on an empty catalogue makes three dialogs and selects index 2. The
        // pointer below is taken after this, as a resize may move the dialogs.
        if (used && c.dialogs.size() < std::size_t(number)) c.dialogs.resize(std::size_t(number));
        RDialog* d = used ? &c.dialogs[std::size_t(number - 1)] : nullptr;
        RDialogSource* src = nullptr;
        if (sources) {
            RDialogSource e;
            e.kind = *kind;
            e.dialog = used ? number - 1 : -1;
            e.line = i + 1;
            // Taken before the element is appended, so the count equals the position a button or
            // switch will get.
            if (d) e.index = *kind == TDialogElement::Button ? d->buttons.size() : d->switches.size();
            sources->push_back(std::move(e));
            src = &sources->back();
        }
        switch (*kind) {
            case TDialogElement::Picture: {
                // The name starts at the second character after "picture": one separator between.
                const std::size_t at = line.find("picture") + 1;  // 1-based
                // In "_picture 1.bmp" the word is at 1-based position 2, so the name is read from
                // position 10, the "1".
                if (d) d->picture = ReadStringValue(line, at + 8);
                // A picture does not pass through ReadKeyBlock, so its key line is recorded by
                // hand.
                if (src) src->keys.insert_or_assign("_picture", i + 1);
                break;
            }
            case TDialogElement::Text: {
                RDialogText t;
                ReadText(lines, i, t, src);
                // A later text replaces the dialog's earlier one, while buttons and switches
                // accumulate.
                if (d) d->text = std::move(t);
                break;
            }
            case TDialogElement::Button: {
                RDialogBtn b;
                ReadButton(lines, i, b, src);
                if (d) d->buttons.push_back(std::move(b));
                break;
            }
            case TDialogElement::SwitchGrp: {
                RSwthGrp s;
                ReadSwitchGroupBlock(lines, i, s, folders, src);
                if (d) d->switches.push_back(std::move(s));
                break;
            }
        }
    }
    return c;
}

}  // namespace eb
