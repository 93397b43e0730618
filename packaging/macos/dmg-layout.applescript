-- Lays out the disk image's window: Stowmere.app on the left, the Applications link on the right.
-- CPack's DragNDrop generator runs it with the mounted image's volume name as its argument.
on run argv
  set volumeName to item 1 of argv
  tell application "Finder"
    tell disk volumeName
      open
      set theWindow to container window
      set current view of theWindow to icon view
      set toolbar visible of theWindow to false
      set statusbar visible of theWindow to false
      set the bounds of theWindow to {200, 120, 760, 460}
      set viewOptions to the icon view options of theWindow
      set arrangement of viewOptions to not arranged
      set icon size of viewOptions to 128
      set position of item "Stowmere.app" of theWindow to {140, 160}
      set position of item "Applications" of theWindow to {420, 160}
      update without registering applications
      delay 2
      close
    end tell
  end tell
end run
