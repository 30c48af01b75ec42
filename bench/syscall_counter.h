#pragma once

namespace kovit::bench {

// Calls into the C library made by the tester's own code (the serial layer and the logic,
// linked statically into the benchmark): write, read and ioctl. The benchmark is linked
// with --wrap for each of them, so every such call goes through the counter. Only the
// thread that started counting counts.
void StartCounting();
// The calls since StartCounting.
int StopCounting();

}  // namespace kovit::bench
