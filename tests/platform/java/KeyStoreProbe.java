import com.vek.qortravel.MainActivity;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * One start of the platform layer's key store in a JVM of its own, as the
 * application's start is. The first argument names the file for the answers;
 * each further argument "protect:TEXT" or "unprotect:TEXT" goes through the
 * bridge's calls on MainActivity, and its answer is a line of that file
 * ("= TEXT", or "null"). Console lines of the layer go to standard error,
 * where the test reads them; the answers have a file of their own because
 * the JVM's own checks may print on standard output at any moment.
 */
public final class KeyStoreProbe {
    private KeyStoreProbe() {}

    public static void main(String[] args) throws IOException {
        List<String> answers = new ArrayList<>();
        for (int i = 1; i < args.length; i++) {
            int colon = args[i].indexOf(':');
            String verb = colon < 0 ? args[i] : args[i].substring(0, colon);
            String text = colon < 0 ? "" : args[i].substring(colon + 1);
            String answer = verb.equals("protect") ? MainActivity.callProtectSecret(text)
                    : verb.equals("unprotect") ? MainActivity.callUnprotectSecret(text) : null;
            answers.add(answer == null ? "null" : "= " + answer);
        }
        Files.write(Paths.get(args[0]), answers, StandardCharsets.UTF_8);
    }
}
