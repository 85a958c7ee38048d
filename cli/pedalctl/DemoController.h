#pragma once
// The virtual pedals of --demo. With a file, the virtual controller's structures come from it
// (factory values when it is missing, and the file is made) and go back to it after every
// write, so that successive runs see one controller.
#include <memory>
#include <string>

#include "cli/pedalctl/FileLock.h"
#include "hid/sim/SimulatedPlatform.h"

namespace qzr::pedalctl {

class TDemoController {
public:
    // Throws EConfigFileError when the file is there but cannot be taken. While another run
    // uses the same file, waits for it (and says so).
    // situation: "connected", or "noisy" for pedals that rest with noise and spikes.
    TDemoController(sim::TSimulatedPlatform& platform, std::string file, std::string situation = "connected");
    ~TDemoController();

    sim::TEmulatedPedals& Pedals() { return *pedals_; }
    // Sets the pedals moving by themselves, for watching their axes.
    void KeepMoving(IEventPoster& poster);

private:
    void Store();

    std::string file_;
    std::unique_ptr<TFileLock> lock_;   // taken before the file is read, kept to the last store
    std::shared_ptr<sim::TEmulatedPedals> pedals_;
    std::string situation_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qzr::pedalctl
