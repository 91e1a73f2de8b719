// The six interface fonts: where each comes from in node_modules and the file
// name under /fonts/ that the stylesheet asks for.
export const FONT_FILES: Record<string, string> = {
  'IBMPlexMono-Regular.ttf': '@expo-google-fonts/ibm-plex-mono/400Regular/IBMPlexMono_400Regular.ttf',
  'IBMPlexMono-Medium.ttf': '@expo-google-fonts/ibm-plex-mono/500Medium/IBMPlexMono_500Medium.ttf',
  'Sora-Light.ttf': '@expo-google-fonts/sora/300Light/Sora_300Light.ttf',
  'Sora-Regular.ttf': '@expo-google-fonts/sora/400Regular/Sora_400Regular.ttf',
  'Sora-Medium.ttf': '@expo-google-fonts/sora/500Medium/Sora_500Medium.ttf',
  'Sora-SemiBold.ttf': '@expo-google-fonts/sora/600SemiBold/Sora_600SemiBold.ttf',
};
