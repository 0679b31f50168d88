#pragma once

#include <linux/input.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A device and its events as evemu-record writes them (N: name, I: id,
// P: properties, B: event bits, A: axes, E: events), read without libevemu so
// the tests' fake devices and the unit tests share one reader.
struct EvemuEvent {
    int64_t timeUs = 0;
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;
};

struct EvemuDevice {
    std::string name;
    input_id id{};
    std::vector<uint8_t> props;
    std::map<int, std::vector<uint8_t>> bits;  // event type -> bit mask bytes (0: the types)
    std::map<int, input_absinfo> axes;
    std::vector<EvemuEvent> events;

    bool Has(int type, int code) const;
};

// False with *error when the text is not an evemu recording.
bool ParseEvemu(const std::string& text, EvemuDevice* device, std::string* error);
bool ReadEvemuFile(const std::string& path, EvemuDevice* device, std::string* error);
