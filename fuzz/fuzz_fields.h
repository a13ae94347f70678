// The fields of a fuzz target's input that feeds several texts at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input as `count` texts parted by zero bytes: missing ones are empty, bytes past the last are left out.
inline std::vector<std::string> FuzzFields(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0)
            fields.back() += static_cast<char>(data[i]);
        else if (fields.size() == count)
            break;
        else
            fields.emplace_back();
    }
    fields.resize(count);
    return fields;
}
