#pragma once

// Progress of the check that the running service and frpc are the versions
// shipped with this launcher.
enum class BundledComponentCheckState { Initial, VerifyingRestart, Completed };
