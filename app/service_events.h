// The display service's events: one JSON object a line for every change of
// the output's state, written to the events' descriptor and, when a status
// file is kept, into it, replaced whole at each change.
#pragma once

#include <string>

#include "display_choice.h"

// A JSON string: quoted, with quotes, backslashes and control characters
// escaped.
std::string JsonString(const std::string& text);

// {"event":"up","signal":...,"vic":...,"mode":...,"colour":...,"range":...,
//  "depth":...,"audio":{...},"notes":[...]}
std::string UpEvent(const DisplayChoice& choice);
// {"event":"down","reason":...}
std::string DownEvent(const std::string& reason);
// {"event":"error","step":...,"reason":...}
std::string ErrorEvent(const std::string& step, const std::string& reason);

// Where the events go: a descriptor for the lines, and the status file
// (none when empty).
struct EventSink {
    int fd = -1;
    std::string statusPath;
};

// Writes the event's line; with a status file, first writes it to a file
// beside it and renames that over the status, so that a reader sees the old
// state or the new one, never a part. Answers false when the status could
// not be replaced.
bool Emit(const EventSink& sink, const std::string& event);
