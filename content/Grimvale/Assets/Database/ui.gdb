// The interface's layout on the 640 x 480 screen and the help topics it offers.
UISystem
{
    CenterTextPosition          "320 200"
    RelationChangeTextPosition  "320 160"
    EventsTextPosition          "10 300"
    FullUseSlotsOffset          "0 -40"
    // Between the status panel and the mini map: seven buttons keep clear of both.
    HelpTopicBasePosition       "368 8"
    HelpTopicButtonOffset       40
    HelpTopicButtonSize         32
    MiniMapMaskPosition         "512 0"
    MiniMapMaskSize             "128 128"
    // Relations run 0..100: at or below the first a line is red, at or above the second green.
    MinRelationForColoring      20
    MaxRelationForColoring      80
    WorldMapKeyPosition         "20 300"
    WorldMapKeyLineSpace        18
    WorldMapKeyMarkerSize       12
    WorldMapKeyTextOffset       38
    WorldMapKeyFontName         "small"
    // tools/uigen paints the scroll bars
    ScrollbarUp                 "Textures/UI/scrollUp.tga"
    ScrollbarDown               "Textures/UI/scrollDown.tga"
    ScrollbarLeft               "Textures/UI/scrollLeft.tga"
    ScrollbarRight              "Textures/UI/scrollRight.tga"
    ScrollbarBar                "Textures/UI/scrollBar.tga"
    ScrollbarBackground         "Textures/UI/scrollTrack.tga"
    ScrollbarBarHoriz           "Textures/UI/scrollBarHoriz.tga"
    ScrollbarBackgroundHoriz    "Textures/UI/scrollTrackHoriz.tga"
    DefaultHoverColor           Gold
    MinBusyFrames               2
    MouseFirstRepeatTime        0.5
    MouseOtherRepeatTime        0.1
    // The covenants' circle, right of the legend at x 80 to 160.
    RelationsCenter             "350 250"
    RelationsRadius             150
    SideStackStart              "178 378"
    SideStackSpace              "10 4"
    SpaceBetweenTextLines       2
    RelationPicturePos          "40 60"
    RelationNamePos             "40 140"
    ShowItemRarityOutlines      1
    EventTextOnTopOfUI          0
    GameMenu                    Help
    GameMenu                    GameStatus
    GameMenu                    HUD
    StartGameCommand            "hideMenu Main"
}

// Three topics for a newcomer, each leading to the next, and the ones the
// game brings up when their moment comes.
HelpTopics
{
    HelpTopic                   Moving
    HelpTopic                   Fighting
    HelpTopic                   Looting
    HelpTopic                   Alt
    HelpTopic                   Money
    HelpTopic                   LevelUp
    HelpTopic                   LowHealth
    HelpTopic                   PartyMemberLowHealth
    HelpTopic                   Death
    HelpTopic                   Recruit
    HelpTopic                   TutorialFinishedHints
    HelpTopic                   WonGame
    HelpTopic                   Lifestone
    HelpTopic                   Vendors
    HelpTopic                   Gambler
    HelpTopic                   GuardVendor
    HelpTopic                   QuestGivers
    HelpTopic                   Stash
    HelpTopic                   SharedStash
    HelpTopic                   Bookshelf
    HelpTopic                   CovenantGate
    HelpTopic                   HouseLayout
    HelpTopic                   Influence
    HelpTopic                   LowRelation
    HelpTopic                   YourRecruits
    HelpTopic                   FindCombatPercents
    HelpTopic                   Distractions
    HelpTopic                   StateRequirements
    StartHelpTopic              Moving
    NextHelpTopicMoving         Fighting
    NextHelpTopicFighting       Looting
    NextHelpTopicAlt            Looting
}
