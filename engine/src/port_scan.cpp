#include "engine/port_scan.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "platform/system/open_files.h"

namespace engine {

std::size_t portsAtOnce(std::size_t freeDescriptors) {
  if (freeDescriptors <= kSpareDescriptors) return 1;
  return std::max<std::size_t>(
      (freeDescriptors - kSpareDescriptors) / platform::kDescriptorsPerPort, 1);
}

void startThread(platform::ThreadGroup& threads, std::function<void()> work) {
  threads.start(std::move(work));
}

std::vector<PortReport> scanPorts(platform::SerialPorts& serialPorts,
                                  const std::vector<std::string>& ports,
                                  const SearchSettings& settings, std::size_t parallelism,
                                  const ThreadStarter& start) {
  std::vector<PortReport> reports(ports.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < ports.size(); i = next++) {
      reglink::RegisterLink link(serialPorts);
      link.setLineObserver(settings.lineObserver);
      std::optional<PortReport> report = searchPort(link, ports[i], settings);
      if (report) {
        reports[i] = std::move(*report);
      } else {
        reports[i].port = ports[i];
      }
    }
  };

  // Ready before the first opens, so that their looks for holders share one pass.
  for (const std::string& port : ports)
    serialPorts.prepare(std::string(platform::deviceNamePrefix()) + port);
  const std::size_t wanted = std::min(std::max<std::size_t>(parallelism, 1), ports.size());
  {
    // The caller is one of the workers.
    platform::ThreadGroup threads(wanted > 0 ? wanted - 1 : 0, kScanThreadStack);
    for (std::size_t n = 1; n < wanted; ++n) {
      try {
        start(threads, work);
      } catch (const std::system_error&) {
        break;  // the threads that did start and the caller take the rest
      }
    }
    work();
  }  // joins them
  return reports;
}

}  // namespace engine
