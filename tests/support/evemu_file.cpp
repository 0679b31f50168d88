#include "tests/support/evemu_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

bool EvemuDevice::Has(int type, int code) const {
    auto it = bits.find(type);
    if (it == bits.end() || code < 0 || size_t(code / 8) >= it->second.size()) return false;
    return (it->second[size_t(code / 8)] >> (code % 8)) & 1;
}

namespace {

std::vector<uint8_t> HexBytes(std::istringstream& in) {
    std::vector<uint8_t> bytes;
    std::string word;
    while (in >> word) {
        if (word[0] == '#') break;
        bytes.push_back(uint8_t(std::strtoul(word.c_str(), nullptr, 16)));
    }
    return bytes;
}

}  // namespace

bool ParseEvemu(const std::string& text, EvemuDevice* d, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool named = false;
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (line.size() < 2 || line[1] != ':') {
            *error = "line " + std::to_string(number) + ": not an evemu line";
            return false;
        }
        std::istringstream in(line.substr(2));
        switch (line[0]) {
            case 'N': {
                std::string name = line.substr(2);
                while (!name.empty() && name.front() == ' ') name.erase(0, 1);
                d->name = name;
                named = true;
                break;
            }
            case 'I': {
                unsigned bus = 0, vendor = 0, product = 0, version = 0;
                in >> std::hex >> bus >> vendor >> product >> version;
                d->id =
                    input_id{uint16_t(bus), uint16_t(vendor), uint16_t(product), uint16_t(version)};
                break;
            }
            case 'P': {
                const auto bytes = HexBytes(in);
                d->props.insert(d->props.end(), bytes.begin(), bytes.end());
                break;
            }
            case 'B': {
                std::string type;
                in >> type;
                const auto bytes = HexBytes(in);
                auto& mask = d->bits[int(std::strtoul(type.c_str(), nullptr, 16))];
                mask.insert(mask.end(), bytes.begin(), bytes.end());
                break;
            }
            case 'A': {
                std::string code;
                input_absinfo a{};
                in >> code >> a.minimum >> a.maximum >> a.fuzz >> a.flat >> a.resolution;
                d->axes[int(std::strtoul(code.c_str(), nullptr, 16))] = a;
                break;
            }
            case 'E': {
                std::string time, type, code;
                long value = 0;
                in >> time >> type >> code >> value;
                const size_t dot = time.find('.');
                if (in.fail() || dot == std::string::npos) {
                    *error = "line " + std::to_string(number) + ": bad event";
                    return false;
                }
                EvemuEvent e;
                std::string usec = time.substr(dot + 1);
                usec.resize(6, '0');
                e.timeUs =
                    std::atoll(time.substr(0, dot).c_str()) * 1000000 + std::atoll(usec.c_str());
                e.type = uint16_t(std::strtoul(type.c_str(), nullptr, 16));
                e.code = uint16_t(std::strtoul(code.c_str(), nullptr, 16));
                e.value = int32_t(value);
                d->events.push_back(e);
                break;
            }
            default:
                break;  // L:, S: and later additions say nothing the tests need
        }
    }
    if (!named) {
        *error = "no device name (N:)";
        return false;
    }
    return true;
}

bool ReadEvemuFile(const std::string& path, EvemuDevice* device, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseEvemu(text, device, error);
}
