// How long a window test waits for an event before it calls the wait failed.
// Every wait ends as soon as its event comes; the limit only stops a test
// that would otherwise hang, so it is generous: on a loaded machine a
// dialog's background listing or a window's exposure can take many seconds.
#pragma once

constexpr int PatienceMs = 60000;
