#pragma once
// The page's drawing calls (view.js). Texts are UTF-8.

#include <cstdint>

extern "C" {
// One control of the dialog template (kind and align as resources/DialogTemplate.h numbers them),
// in dialog units; then the dialog itself.
void orsa_view_control(int32_t id, int kind, int x, int y, int width, int height, const char* text,
                       int align, int wordEllipsis);
void orsa_view_build(int width, int height, const char* caption);
void orsa_view_caption(const char* text);
void orsa_view_text(int32_t id, const char* text);
void orsa_view_show(int32_t id, int shown);
void orsa_view_enable(int32_t id, int enabled);
void orsa_view_bold(int32_t id, int bold);
void orsa_view_progress(int32_t position);
void orsa_view_enable_close(int enabled);
// Opens a modal box: icon as BoxIcon, question 1 for Yes and No; code -1 without a code.
void orsa_view_box(const char* text, int icon, int question, int32_t code);
// -1 while the box is open, else 1 for Yes or OK and 0 for No.
int orsa_view_box_answer();
void orsa_view_ended(int32_t result);
// The oldest button press not yet taken (the button's id), 0 when none.
int32_t orsa_view_next_command();
// Whether a press waits.
int orsa_view_command_pending();
}
