// A temporary data folder and an engine on the simulated clock, for tests of the service
// stand-ins and the publisher layer; helpers read the JSON-lines records back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/services/service_support.h"
#include "platform/files.h"
#include "platform/random.h"

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/convoy-services-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        DataFolder::SetPath(folder_);
        services::ConsentFlags::Reload();
        Random::Seed(7);
    }
    void TearDown() override {
        engine_.reset();
        DataFolder::SetPath("");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A fresh engine, as a new run of the game on the same data folder.
    Engine& StartRun() {
        engine_.reset();
        services::ConsentFlags::Reload();
        engine_ = std::make_unique<Engine>();
        return *engine_;
    }
    void EndRun() { engine_.reset(); }

    // The data folder's services.json, merged over the game's own settings.
    void WriteSettings(const nlohmann::json& settings) {
        std::ofstream(Files::Join(folder_, "services.json")) << settings.dump(2);
    }

    std::vector<nlohmann::json> Records(const std::string& file) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(Files::Join(folder_, file));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        }
        return out;
    }
    std::vector<nlohmann::json> Calls(const std::string& file, const std::string& call) const {
        std::vector<nlohmann::json> out;
        for (auto& r : Records(file)) {
            if (r["call"] == call) out.push_back(r);
        }
        return out;
    }
    std::string FileText(const std::string& file) const {
        std::ifstream in(Files::Join(folder_, file));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string folder_;
    std::unique_ptr<Engine> engine_;
};
