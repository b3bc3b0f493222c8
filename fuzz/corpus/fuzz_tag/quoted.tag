"Left Shoulder" "Left Upper Arm" 1 2 3 1 0 0 0
NoBone "" 0 0 0 0.8 0 0.6 0
"Say \"hi\"" "a//b" -1 -1 -1 1
