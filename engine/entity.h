// The base of every object the inventory holds, and the abstract animation bases that the scene art's
// animation classes fill in.
#pragma once

#include <cstdint>

// The 32-bit key of a name (PJW/ELF hash of its bytes taken as signed). Objects keep only the key: two names
// with the same key are the same name to the inventory.
uint32_t NameKey(const char* name);

class tEntity {
public:
    virtual ~tEntity() = default;

    uint32_t SetName(const char* name) { return nameKey = NameKey(name); }
    uint32_t GetNameKey() const { return nameKey; }

    static constexpr uint8_t kOwned = 0x1; // the inventory deletes the object when its section is purged

    uint32_t nameKey = 0;
    uint8_t owned = 0;
};

class tAnimController;

// The animation classes of the scene art give the two operations their meaning.
class tAnimation : public tEntity {
public:
    virtual int FrameCount() = 0;
    virtual tAnimController* MakeController() = 0;
};

class tAnimControllerBase : public tEntity {
public:
    virtual void Rewind() = 0;
    virtual void Update() = 0;

protected:
    uint32_t field0 = 0;
    uint32_t field1 = 0;
};

class tAnimController : public tAnimControllerBase {
public:
    // The controller's set-animation slot: stores the animation it plays.
    virtual void SetSource(tAnimation* animation) { source = animation; }
    tAnimation* GetSource() const { return source; }

    uint16_t frame = 0; // the frame the next Update poses

protected:
    uint32_t field3 = 0;
    tAnimation* source = nullptr;
};
