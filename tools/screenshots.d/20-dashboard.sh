# The dashboard through a connection: disconnected, connecting (the engine has not reported
# yet, so the bezel turns), connected with a handshake time and a loss, and an engine error.
# Sourced by tools/screenshots; ends disconnected on the dashboard.

# The connect dial's centre in the window: the wide layout's middle cell, at 44 % of its
# height below the page's top.
dial_x=378
dial_y=217
press_dial() { click "$dial_x" "$dial_y"; }

service_answer game-profile 200 '{"profile":"[Interface]\nPrivateKey = ERERERERERERERERERERERERERERERERERERERERERE=\nAddress = 10.8.0.2/32, fd00::2/128\n\n[Peer]\nPublicKey = IiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiI=\nEndpoint = node.example:51820\nAllowedIPs = 0.0.0.0/0, ::/0\n"}'

# The toast of the common states closes first.
destination 0
toast_gone
shoot 20-dashboard-disconnected

engine_script
press_dial
settle 1.2
shoot 21-dashboard-connecting
press_dial
settle 1.2

engine_script 'print {"connected":true,"rtt":38,"lossPercent":1.5}'
press_dial
settle 1.5
shoot 22-dashboard-connected
press_dial
settle 1.2

engine_script 'print {"error":"دست‌دهی با نود انجام نشد."}' 'exit 1'
press_dial
settle 1.5
shoot 23-dashboard-error

# Back to disconnected: a new attempt clears the error, cancelling it ends the engine.
engine_script
press_dial
settle 0.8
press_dial
settle 1.2
