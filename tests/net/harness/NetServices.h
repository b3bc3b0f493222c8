// The services the networking needs, for tests, the harness and the fuzz
// targets: random streams, user variables with the network's switches, the
// command system and the platform's network object, outside local mode.
#pragma once

class NetServices {
public:
    explicit NetServices(bool localMode = false);
    ~NetServices();
    NetServices(const NetServices&) = delete;
    NetServices& operator=(const NetServices&) = delete;
};
