// The front end: one object per pass, run by the game's main routine between matches.
//
// This one shows no screen: it sets the game-setup record up for one match of team 8 at home against team
// 17 away on its first pass and asks to quit on every later one. The front-end screens, the databases and
// the team set-up replace it.
#pragma once

class FrontEnd {
public:
    FrontEnd();
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // 1 when the buffers were allocated.
    int AllocBuffers();
    void FreeBuffers();
    // Leaves the game-setup state byte at 3 for a match or 7 to quit, and returns it.
    int Run(int first);

    bool buffersAllocated = false;

    // The passes run so far.
    static int passes;
};

// The front end of the current pass, while one exists.
extern FrontEnd* g_FrontEnd;
