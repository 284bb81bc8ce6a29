#pragma once
// Keeps the terminal quiet on a normal run: the libraries below Qt (the sound stack on a machine
// without a sound card, GLib, Qt's own warnings) write there on their own. With verbose on, all
// of it goes through, together with the book's own debug categories.
namespace eb {

void QuietPlatformOutput(bool verbose);

// The sound stack's part of it, done when the media framework is first needed (loading the ALSA
// library at start would cost every run its load time and memory).
void QuietMediaFrameworkOutput();

}  // namespace eb
